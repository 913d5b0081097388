// Items of the rings on the block dialogs: what the user sees and the value the dialog reads.
#pragma once

#include <string>
#include <vector>

namespace blocks {

struct TextRingItem {
  std::string label;
  std::string value;
};

struct IntRingItem {
  const char* label;
  int value;
};

struct TextRing {
  std::vector<TextRingItem> items;
  std::size_t default_index;  // the item selected when the panel is loaded
};

struct IntRing {
  std::vector<IntRingItem> items;  // the first item is selected when the panel is loaded
};

const TextRing& variable_type_ring();      // define variable: C types
const TextRing& compare_operator_ring();   // IF and WHILE
const TextRing& io_pin_ring();             // set and get IO: P0..P3, P0_0..P3_7
const TextRing& logic_operator_ring();     // logic operation
const TextRing& iic_sda_ring();            // IIC pins shown as P1_5, valued "P1^5"
const TextRing& iic_scl_ring();            // same items, another default
const TextRing& iic_device_ring();         // 24xx device types

const IntRing& init_source_ring();         // system initialisation: 0 default, 1 external
const IntRing& interrupt_number_ring();    // INT0 = 1, INT1 = 2 (also the routine start)
const IntRing& interrupt_trigger_ring();   // falling edge = 1, low level = 2
const IntRing& open_state_ring();          // open = 1, closed = 2 (interrupts and timers)
const IntRing& timer_number_ring();        // timer 0 = 1, timer 1 = 2

}  // namespace blocks
