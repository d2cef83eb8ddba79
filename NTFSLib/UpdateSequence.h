// The update-sequence protection of NTFS file records and INDX blocks: the last word of every
// 512-byte stride holds the update-sequence number on disk, and the real words are kept in the
// array the header points at.
#pragma once

#include <cstddef>
#include <cstdint>

// The stride is 512 bytes whatever the device's sector size, as NTFS writes it.
constexpr size_t kUpdateSequenceStride = 512;

// Undoes the protection in place. False (buffer possibly half restored) when size is not a whole
// number of strides, the array's offset or count (header offsets 4 and 6) does not describe one
// entry per stride plus the number itself inside the first stride, or a stride's last word differs
// from the update-sequence number: a torn or damaged structure.
bool ApplyUpdateSequence(uint8_t* buffer, size_t size);
