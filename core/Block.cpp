// Blocks come from the free store without throwing. A request larger than
// the machine's memory is refused outright: with overcommit the allocation
// itself might succeed and the process be killed later while filling it.

#include "core/Block.h"

#include <sys/sysinfo.h>

#include <cstring>
#include <new>

namespace {

std::size_t MemoryCeiling() noexcept {
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return SIZE_MAX;
    const unsigned long long total =
        (static_cast<unsigned long long>(info.totalram) + info.totalswap) * info.mem_unit;
    return total > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(total);
}

}  // namespace

std::optional<Block> Block::Allocate(std::size_t size) noexcept {
    static const std::size_t ceiling = MemoryCeiling();
    if (size > ceiling) return std::nullopt;
    Block block;
    block.m_data.reset(new (std::nothrow) std::uint8_t[size]);
    if (!block.m_data) return std::nullopt;
    block.m_size = size;
    return block;
}

std::optional<Block> Block::CopyOf(std::span<const std::uint8_t> bytes) noexcept {
    auto block = Allocate(bytes.size());
    if (block && !bytes.empty()) std::memcpy(block->data(), bytes.data(), bytes.size());
    return block;
}
