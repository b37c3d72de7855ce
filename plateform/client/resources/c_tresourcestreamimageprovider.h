#pragma once
#include "i_resourcecontentprovider.h"

#include <QtGlobal>

// The content provider of the image streams (shared screens, module pictures). The body is
// a stand-in until image streams travel between users: it knows no stream (HasResource
// false) and its RemoveResource, CheckMemory and AskTexture calls are traced.
class C_TResourceStreamImageProvider : public I_ResourceContentProvider
{
public:
    Q_DISABLE_COPY(C_TResourceStreamImageProvider)
    C_TResourceStreamImageProvider();
    ~C_TResourceStreamImageProvider() override;

    void ReceiveMessage(S_TMessage* message) override;
    int GetKind() const override { return 7; }
    void CheckMemory() override;
    void CleanCacheFolder() override;
    bool HasResource(quint32 id) const override;
    void RemoveResource(quint32 id) override;
    int GetResourceCount() const override;

    // Asks the owner for the stream's full picture.
    bool AskTexture(quint32 id);
};
