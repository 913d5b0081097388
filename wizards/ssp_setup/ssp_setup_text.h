#pragma once

#include <string>

// The field values of the SSP control registers, as the rings give them.
struct SspSettings {
    int clock_phase = 1;     // SSPCR0 bit 7
    int clock_polarity = 1;  // SSPCR0 bit 6
    int frame_format = 0;    // SSPCR0 bits 5:4: 0 SPI, 1 SSI, 2 Microwire
    int data_size = 7;       // SSPCR0 bits 3:0: bits per frame minus one
    int slave = 0;           // SSPCR1 bit 2: 0 master, 1 slave
};

// The set-up of SSPCR0, SSPCR1, SSPCPSR and SSPICR; each field is written as an unsigned byte.
std::string ssp_setup_text(const SspSettings &settings);
