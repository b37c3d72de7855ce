#pragma once
#include <vector>

// One free-hand stroke: its raw input points and what the annotation sprite derives from them
// (the spline solver's values and cubic segments, each with its cached flag, the plain and
// smooth polylines and two screen boxes). The annotation object makes strokes from item
// properties; the annotation sprite owns them once handed one.
struct SplineData
{
    struct S_TPoint
    {
        float x = 0;
        float y = 0;
    };
    // One tridiagonal solver entry of one coordinate.
    struct S_TSolverEntry
    {
        double gamma = 0;
        double delta = 0;
        double d = 0;
        bool gammaCached = false;
        bool deltaCached = false;
        bool dCached = false;
    };
    // c(u) = a + b u + c u^2 + d u^3 for u in [0, 1].
    struct S_TSegment
    {
        double a = 0;
        double b = 0;
        double c = 0;
        double d = 0;
        bool cached = false;

        double At(double u) const { return a + u * (b + u * (c + u * d)); }
    };
    // Screen box: min x, max x, min y, max y.
    struct S_TBox
    {
        float minX = 0;
        float maxX = 0;
        float minY = 0;
        float maxY = 0;
    };

    std::vector<S_TPoint> m_points;
    std::vector<S_TSolverEntry> m_xSolver;
    std::vector<S_TSolverEntry> m_ySolver;
    std::vector<S_TSegment> m_xSegments;
    std::vector<S_TSegment> m_ySegments;
    std::vector<double> m_plainX;
    std::vector<double> m_plainY;
    std::vector<double> m_smoothX;
    std::vector<double> m_smoothY;
    S_TBox m_box;
    S_TBox m_previousBox;
    bool m_dirty = false;

    // A raw point with its cleared solver entries and segments, nothing solved yet.
    void AppendRawPoint(float x, float y)
    {
        m_points.push_back({x, y});
        m_xSolver.emplace_back();
        m_ySolver.emplace_back();
        m_xSegments.emplace_back();
        m_ySegments.emplace_back();
    }

    void ClearPolylines()
    {
        m_plainX.clear();
        m_plainY.clear();
        m_smoothX.clear();
        m_smoothY.clear();
    }
};
