#pragma once

// A scene's camera. The body is a stand-in until the scene engine is built: it stores what
// it is given.
class C_TCamera
{
public:
    bool SetPosition(float x, float y)
    {
        m_x = x;
        m_y = y;
        return true;
    }
    bool SetScale(float zoom)
    {
        m_scale = zoom;
        return true;
    }

    float m_x = 0;
    float m_y = 0;
    float m_scale = 1;
    float m_angle = 0;
    bool m_angleChanged = false;
    float m_viewValue = 0;  // the fifth view value
    bool m_viewValueChanged = false;
    // Movement locks: move x, move y, zoom, rotate.
    bool m_locks[4] = {false, false, false, false};
};
