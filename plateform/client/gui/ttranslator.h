#pragma once
#include <QTranslator>

// The program's translator. Until the translation work lands it is the plain lookup of its
// file: no placeholder ("$PRODUCT" and the others) is replaced yet, so such texts show as
// written.
class TTranslator : public QTranslator
{
public:
    TTranslator();
    ~TTranslator() override;

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
};
