// Is the running system at least a given version?
#pragma once

namespace quillon {

// The lexicographic comparison on its own.
bool isVersionAtLeast(int runningMajor, int runningMinor, int runningPatch, int major, int minor,
                      int patch);

// The running version is looked up once per process, on the first call, by any thread.
bool isPlatformVersionAtLeast(int major, int minor, int patch);

}  // namespace quillon
