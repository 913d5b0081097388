// What the pin-function wizard writes: the pin-select register words as C assignments.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The word of one pin-select register from the ring values (1 to 4) of its sixteen pins, in pin
// order: pin k's value minus 1 goes into bits 2k+1:2k.
std::uint32_t pinsel_word(const std::array<int, 16> &ringValues);

// The port 0 text (PINSEL0 and PINSEL1) and the port 1 text (PINSEL2).
std::string pinsel_port0_text(std::uint32_t pinsel0, std::uint32_t pinsel1);
std::string pinsel_port1_text(std::uint32_t pinsel2);
