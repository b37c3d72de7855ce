#pragma once
// What the item-file tests reach beyond the operations: the old resource checksums of the
// resource manager, and a failing write of the item file.
#include "c_tfilestoredouble.h"
#include "c_tresourcemanagerprobe.h"
