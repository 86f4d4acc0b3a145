// The 32 slots of the built-in temporary-string service.
#pragma once

#include <atomic>
#include <cstdint>

constexpr std::uint32_t TRACE_RING_SIZE = 32;

// Each slot holds the copy made TRACE_RING_SIZE calls ago at most.
extern std::atomic<char *> trace_ring[TRACE_RING_SIZE];
extern std::atomic<std::uint32_t> trace_ring_counter;
