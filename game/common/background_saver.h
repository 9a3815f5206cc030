// Files saved off the caller's thread: the streaming thread hands over what
// to write and goes on with its frame, while one worker replaces the file
// atomically (with its flush to disk) in the order the saves were asked for.
#pragma once

#include <string>

namespace background_saver {

// Queues a save of `contents` to `path`. With `setAside`, the file that
// stands at `path` is first renamed to path + ".bak"; if that fails for any
// reason but its absence, nothing is written, so nothing is lost. A failure
// is said on standard error.
void Save(const std::string& path, const std::string& contents, bool setAside = false);

// Waits until every save asked for so far has been done (or has failed).
void Flush();

}  // namespace background_saver
