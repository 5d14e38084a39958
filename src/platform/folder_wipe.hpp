#pragma once
// Overwriting and removing a folder's contents through its open handle. Every step works relative
// to a descriptor and refuses links, so nothing outside the folder is ever written or removed,
// whatever the folder holds and however it changes meanwhile.
#include <string>

namespace corvanith::platform {

// Overwrites every regular file directly in the folder, in place and from its start, with as
// many zero bytes as it is long. Folders, links, special files and files with a second hard link
// (whose bytes another name still shows) are skipped; failures are ignored file by file.
void overwrite_files_with_zeros(int folder_fd);

// Removes everything below the folder, depth first: links are removed themselves, never
// followed. A busy entry or a folder that is not yet empty is tried again, at most 50 times with
// only a yield in between. Returns false when something had to be left.
bool remove_folder_contents(int folder_fd);

// Removes the empty folder `name` inside `parent_fd`, by the same retry rule. A folder that has
// already gone counts as removed.
bool remove_empty_folder_at(int parent_fd, const std::string& name);

}  // namespace corvanith::platform
