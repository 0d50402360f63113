// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/InternalLog.h"

// The one definition behind the header's declaration; a second would break linking.
Q_LOGGING_CATEGORY(lcInternal, "vellu.internal")
