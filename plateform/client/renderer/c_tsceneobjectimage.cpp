#include "c_tsceneobjectimage.h"

#include "c_tarmedanswers.h"

bool C_TSceneObjectImage::Accepted()
{
    return C_TArmedAnswers::Answer<bool>("C_TSceneObjectImage::SetImage", true);
}
