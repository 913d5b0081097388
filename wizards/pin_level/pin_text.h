// What the pin level and pin direction wizards write: a port's word from its LEDs and the
// assignment of that word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// One LED of a port: its control id and the bit of the port word it sets.
struct PinLed {
    int control;
    int bit;
};

// The LEDs of port 0 (P0.0 to P0.31) and port 1 (P1.16 to P1.31), in the order they are read:
// the highest pin first.
std::span<const PinLed> port0_leds();
std::span<const PinLed> port1_leds();

// The word with bit n set for every lit LED of pin n; isLit(control) tells whether an LED is lit.
template <class IsLit>
std::uint32_t port_word(std::span<const PinLed> leds, IsLit isLit)
{
    std::uint32_t word = 0;
    for (const PinLed &led : leds)
        if (isLit(led.control)) word |= 1u << led.bit;
    return word;
}

// head + the hexadecimal text of the word (converted in a buffer of inthexLength) + ";".
std::string port_assignment(const char *head, std::uint32_t word, std::size_t inthexLength);
