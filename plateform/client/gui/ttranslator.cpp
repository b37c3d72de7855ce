/*
 * Forwards each lookup unchanged to QTranslator and reports the construction of the translator
 * through TSTANDIN.
 */
#include "ttranslator.h"

#include "c_tcalltrace.h"

TTranslator::TTranslator()
{
    TSTANDIN(QStringLiteral("TTranslator::TTranslator"));
}

TTranslator::~TTranslator() = default;

QString TTranslator::translate(const char* context, const char* sourceText, const char* disambiguation, int n) const
{
    return QTranslator::translate(context, sourceText, disambiguation, n);
}
