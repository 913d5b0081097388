/* Target: classic 8052, 12 clocks per machine cycle, 11.0592 MHz crystal.
   Serial port: 9600 baud, 8N1, baud rate from timer 2 (timers 0 and 1 stay free).
   A/D converter ADC0832: CS=P3.5, CLK=P3.4, DI/DO=P3.6 (DI and DO tied together).
   Temperature sensor DS18B20: DQ=P3.7 (4.7k pull-up). */
#include <reg52.h>
#include <intrins.h>

typedef unsigned char uchar;
typedef unsigned int uint;

/* bytes received by the serial interrupt, and how many (at most 10) */
volatile uchar zelkor_serial_buffer[10];
volatile uchar zelkor_serial_receive_bytes;
/* a byte went: the serial interrupt takes TI and sets this */
volatile bit zelkor_serial_ti;

sbit zelkor_ad_cs = P3^5;
sbit zelkor_ad_clk = P3^4;
sbit zelkor_ad_dio = P3^6;
sbit zelkor_ds18b20_dq = P3^7;

void zelkor_delay_1ms(uint ms);
uchar zelkor_get_ad_value(uchar channel);
int zelkor_get_temperature(void);
