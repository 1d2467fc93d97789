#pragma once
// A byte buffer whose length is exactly the data it holds: the whole data
// chunk of a sound file. Allocation never throws; an allocation that fails
// yields no block, which the conversions report as "Memory allocation error.".

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

class Block {
public:
    Block() = default;

    // A block of `size` bytes whose content is unspecified, or none when the
    // memory cannot be had.
    static std::optional<Block> Allocate(std::size_t size) noexcept;
    // A block holding a copy of `bytes`, or none when the memory cannot be had.
    static std::optional<Block> CopyOf(std::span<const std::uint8_t> bytes) noexcept;

    std::uint8_t* data() noexcept { return m_data.get(); }
    const std::uint8_t* data() const noexcept { return m_data.get(); }
    std::size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    std::span<std::uint8_t> bytes() noexcept { return {m_data.get(), m_size}; }
    std::span<const std::uint8_t> bytes() const noexcept { return {m_data.get(), m_size}; }
    std::uint8_t& operator[](std::size_t i) noexcept { return m_data[i]; }
    std::uint8_t operator[](std::size_t i) const noexcept { return m_data[i]; }

private:
    std::unique_ptr<std::uint8_t[]> m_data;
    std::size_t m_size = 0;
};
