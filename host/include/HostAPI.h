// Export marker of the host library. Plug-ins build with hidden visibility; everything the host
// offers them carries HOST_API so that it stays visible across the shared-library boundary.
#pragma once

#define HOST_API __attribute__((visibility("default")))
