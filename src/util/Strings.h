#pragma once
// The string, buffer and conversion utilities in one include.
#include "platform/SecureString.h"
#include "util/CodePageText.h"
#include "util/GrowBuffer.h"
#include "util/SharedString.h"
#include "util/StringUtil.h"
#include "util/WString.h"
