#include "c_tsynchresource.h"

C_TSynchResource::C_TSynchResource(qint32 kind, qint32 value) : m_kind(kind), m_value(value) {}
