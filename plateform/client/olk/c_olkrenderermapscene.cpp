/*
 * Turns script scene numbers into the view's zero-based scenes, looking the view up at every read,
 * with one shared map object for all callers.
 */
#include "c_olkrenderermapscene.h"

#include "c_trendererview2dm.h"
#include "c_tscene.h"
#include "slb.h"
#include "tguithread.h"

C_TScene* C_OLKRendererMapScene::GetScene(int number) const
{
    TASSERT_GUI_THREAD();
    if (number < kFirstNumber || number > kLastNumber) return nullptr;
    const C_TRendererView2DM* view = C_TRendererView2DM::GetInstance();
    // Number 1 reads scene 0 and number 16 reads scene 15.
    return view ? view->GetScene(number - kFirstNumber) : nullptr;
}

const C_OLKRendererMapScene& C_OLKRendererMapScene::Shared()
{
    static const C_OLKRendererMapScene s_map;
    return s_map;
}

void C_OLKRendererMapScene::RegisterScriptClass()
{
    OLK::Class<C_OLKRendererMapScene>("MapRendererScene").object__index(&C_OLKRendererMapScene::GetScene);
}
