#pragma once
// Wave files as other writers leave them, made from a plain RIFF wave (one
// "RIFF" form, a "data" chunk): RF64 with its "ds64" sizes, and sizes that
// say nothing, as streaming recorders leave them.

#include <cstdint>

#include "tests/support/ScratchFiles.h"

namespace test_support {

// The same sound as RF64: "ds64" (form and data sizes in 64 bits, an empty
// table) first, the form's and the data chunk's own size fields 0xFFFFFFFF.
Bytes AsRf64(const Bytes& riffWave);
// The same file with the data chunk's size field, and the RIFF size field,
// set to `dataField` and `riffField`.
Bytes WithSizeFields(const Bytes& riffWave, std::uint32_t dataField, std::uint32_t riffField);
// Where the data chunk's size field lies in a plain RIFF wave.
std::size_t DataSizeFieldOffset(const Bytes& riffWave);

}  // namespace test_support
