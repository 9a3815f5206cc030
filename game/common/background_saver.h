// Files saved off the caller's thread: the streaming thread hands over what
// to write and goes on with its frame, while one worker replaces the file
// atomically (with its flush to disk) in the order the saves were asked for.
#pragma once

#include <string>

namespace background_saver {

// Queues a save of `contents` to `path`, replacing the file whole (see
// WriteFileAtomically: its rights are kept, a link is written through).
// With `setAside`, once the new file is whole on the disk, what stands at
// `path` is renamed to its backup name (BackupName) and said in one line;
// if that fails for any reason but its absence, nothing is written, so
// nothing is lost. A failure is said on standard error, in one line.
void Save(const std::string& path, const std::string& contents, bool setAside = false);

// Backups kept of one file: path.bak, then path.bak.1 to path.bak.N.
constexpr int kMaxBackups = 9;
// The first of those names that is free; when none is, the oldest.
std::string BackupName(const std::string& path);

// The same save on the calling thread, at once.
void SaveNow(const std::string& path, const std::string& contents, bool setAside = false);

// Waits until every save asked for so far has been done (or has failed).
void Flush();

}  // namespace background_saver
