// The -zp parameter report.
#pragma once

int showparams();
