#pragma once
// The string, buffer and conversion utilities in one include.
#include "platform/SecureString.h"
#include "text/CodePageText.h"
#include "text/GrowBuffer.h"
#include "text/SharedString.h"
#include "text/StringUtil.h"
#include "text/WString.h"
