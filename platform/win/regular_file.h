// The files the programs are given by name (parameter and score files,
// scripts, lists, sounds, pictures, camera settings). Reading: only regular
// files are read, and the open never blocks, so a FIFO, a device or a folder
// of that name gives a clear refusal instead of a hang. Writing: a file is
// replaced whole, never left half written.
#pragma once

#include <cstddef>
#include <string>

#include "win/win.h"

enum class FileRead {
    Ok,          // read whole
    Missing,     // no file of that name
    NotRegular,  // a folder, a FIFO, a device, ...
    Unreadable,  // it exists but cannot be opened or read (see the error number)
    TooLarge,    // more than the limit; the text holds the first bytes up to it
};

// Opens `path` for reading if it is a regular file; returns the descriptor
// (close-on-exec, blocking reads) or -1 with the reason in *result and the
// error number in *error.
WIN_API int OpenRegularFile(const std::string& path, FileRead* result, int* error = nullptr);

// Reads at most `maxBytes` of a regular file into *text.
WIN_API FileRead ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string* text,
                                 int* error = nullptr);

// "no such file", "not a regular file", the system's text for the error
// number, "larger than N bytes": for one-line messages that name the file.
WIN_API std::string DescribeFileRead(FileRead result, int error, std::size_t maxBytes = 0);

// Replaces the file at path with contents: written to a temporary file
// beside it, flushed, then renamed over it, so that the name always holds
// either the old file whole or the new one. The new file keeps the mode of
// the one it replaces; a new name gets the user's umask. A symbolic link is
// written through: the file it leads to is replaced, in that file's
// folder, and the link stays; a link that leads nowhere, or to what is not
// a regular file, is refused. False when nothing was replaced, with the
// reason in *why (may be null); a failed write leaves the old file as it
// was and no temporary behind.
WIN_API bool WriteFileAtomically(const std::string& path, const std::string& contents,
                                 std::string* why = nullptr);

// The same in two steps, for a caller that acts between the new file being
// whole on the disk and its taking the name (setting the old one aside).
struct StagedFile {
    std::string target;  // the file to replace: path, or where its link leads
    std::string temp;    // the new contents, flushed, beside it
};
// Writes the temporary; false (nothing left behind) with *why on failure.
WIN_API bool StageFile(const std::string& path, const std::string& contents, StagedFile* staged,
                       std::string* why = nullptr);
// Renames the temporary over the target; on failure it is removed.
WIN_API bool CommitStagedFile(const StagedFile& staged, std::string* why = nullptr);
WIN_API void DiscardStagedFile(const StagedFile& staged);
