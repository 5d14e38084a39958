#pragma once
// Handing memory the program has freed back to the system. The C library keeps freed heap pages
// for later allocations; after a large release (a page's process replaced at lock) that reserve
// would otherwise stay counted against the program until it happens to be reused.

namespace corvanith::platform {

// Returns the free pages of every heap arena to the system. Harmless at any time; allocations
// after it take fresh pages from the system as needed.
void return_freed_memory();

}  // namespace corvanith::platform
