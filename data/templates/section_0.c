
/* Waits about ms milliseconds (interrupts that run meanwhile add their own time). The inner
   count runs 199 and then 256 times: about 921 machine cycles, one millisecond. */
void zelkor_delay_1ms(uint ms)
{
    uchar i, j;
    while (ms) {
        i = 2;
        j = 199;
        do {
            while (--j);
        } while (--i);
        ms--;
    }
}

/* Serial receive: bytes go to zelkor_serial_buffer until it holds 10. A TI that is set (a byte
   went, or Keil's habit of setting it after the set-up) is cleared here, or the routine would
   run again after every instruction of main; zelkor_serial_ti keeps it, and the program's own
   reads of TI see that bit as well. */
void zelkor_serial_isr(void) interrupt 4
{
    if (RI) {
        RI = 0;
        if (zelkor_serial_receive_bytes < 10) {
            zelkor_serial_buffer[zelkor_serial_receive_bytes] = SBUF;
            zelkor_serial_receive_bytes++;
        }
    }
    if (TI) {
        TI = 0;
        zelkor_serial_ti = 1;
    }
}

/* ADC0832: one conversion of channel 0 or 1 (single-ended), 0..255. */
uchar zelkor_get_ad_value(uchar channel)
{
    uchar i, value = 0;
    zelkor_ad_cs = 0;
    zelkor_ad_clk = 0;
    zelkor_ad_dio = 1;              /* start bit */
    zelkor_ad_clk = 1; _nop_(); zelkor_ad_clk = 0;
    zelkor_ad_dio = 1;              /* single-ended */
    zelkor_ad_clk = 1; _nop_(); zelkor_ad_clk = 0;
    zelkor_ad_dio = channel & 1;    /* channel */
    zelkor_ad_clk = 1; _nop_(); zelkor_ad_clk = 0;
    /* the converter now drives the line: a leading 0 while the multiplexer settles, then
       DB7..DB0, each at a falling edge of the clock */
    zelkor_ad_dio = 1;
    for (i = 0; i < 8; i++) {
        zelkor_ad_clk = 1; _nop_(); zelkor_ad_clk = 0;
        value = (value << 1) | zelkor_ad_dio;
    }
    zelkor_ad_cs = 1;
    return value;
}

/* DS18B20 on one wire: time slots in steps of about 2 machine cycles (2.2 us). Interrupts wait
   while a slot runs (at most about 0.6 ms, in the reset): one inside a slot would change its
   bit. The serial port holds a received byte that long without losing one. */
static void zelkor_ds18b20_wait(uchar n)
{
    while (--n);
}

static bit zelkor_ds18b20_reset(void)
{
    bit present, ea = EA;
    EA = 0;
    zelkor_ds18b20_dq = 1;
    zelkor_ds18b20_dq = 0;
    zelkor_ds18b20_wait(250);       /* at least 480 us low */
    zelkor_ds18b20_dq = 1;
    /* the sensor pulls the line 15..60 us later for 60..240 us: low at 60..75 us with any
       sensor; this looks at about 70 us */
    zelkor_ds18b20_wait(28);
    present = !zelkor_ds18b20_dq;
    EA = ea;
    zelkor_ds18b20_wait(200);       /* end of the presence pulse */
    return present;
}

static void zelkor_ds18b20_write(uchar value)
{
    uchar i;
    bit ea;
    for (i = 0; i < 8; i++) {
        ea = EA;
        EA = 0;
        zelkor_ds18b20_dq = 0;
        _nop_(); _nop_();
        zelkor_ds18b20_dq = value & 1;
        zelkor_ds18b20_wait(30);    /* slot of at least 60 us */
        zelkor_ds18b20_dq = 1;
        EA = ea;
        value >>= 1;
    }
}

static uchar zelkor_ds18b20_read(void)
{
    uchar i, value = 0;
    bit ea;
    for (i = 0; i < 8; i++) {
        value >>= 1;
        ea = EA;
        EA = 0;
        zelkor_ds18b20_dq = 0;
        _nop_();
        zelkor_ds18b20_dq = 1;
        _nop_(); _nop_();
        if (zelkor_ds18b20_dq)
            value |= 0x80;
        EA = ea;
        zelkor_ds18b20_wait(30);
    }
    return value;
}

/* Temperature in whole degrees Celsius; -1000 when no sensor answers. */
int zelkor_get_temperature(void)
{
    uchar low, high;
    uint tries;
    if (!zelkor_ds18b20_reset())
        return -1000;
    zelkor_ds18b20_write(0xCC);     /* skip ROM */
    zelkor_ds18b20_write(0x44);     /* convert */
    for (tries = 0; tries < 1000; tries++) {   /* a conversion takes up to 750 ms */
        if (zelkor_ds18b20_read())
            break;
        zelkor_delay_1ms(1);
    }
    if (!zelkor_ds18b20_reset())
        return -1000;
    zelkor_ds18b20_write(0xCC);
    zelkor_ds18b20_write(0xBE);     /* read scratchpad */
    low = zelkor_ds18b20_read();
    high = zelkor_ds18b20_read();
    return ((int)(((uint)high << 8) | low)) / 16;
}

#ifdef zelkor_iic_initialize
/* 24Cxx EEPROM on the SDA/SCL pins of the IIC block. dev is the device address, with bit 0
   set to read; addr the first byte in the device; type its size class. */
static void zelkor_iic_wait(void)
{
    _nop_(); _nop_(); _nop_(); _nop_(); _nop_();
}

static void zelkor_iic_start(void)
{
    SDA = 1; SCL = 1; zelkor_iic_wait();
    SDA = 0; zelkor_iic_wait();
    SCL = 0;
}

static void zelkor_iic_stop(void)
{
    SDA = 0; SCL = 1; zelkor_iic_wait();
    SDA = 1; zelkor_iic_wait();
}

/* sends a byte; 1 when the device acknowledged it */
static bit zelkor_iic_send(uchar value)
{
    uchar i;
    bit ack;
    for (i = 0; i < 8; i++) {
        SDA = (value & 0x80) ? 1 : 0;
        value <<= 1;
        SCL = 1; zelkor_iic_wait();
        SCL = 0;
    }
    SDA = 1;
    SCL = 1; zelkor_iic_wait();
    ack = !SDA;
    SCL = 0;
    return ack;
}

static uchar zelkor_iic_receive(bit ack)
{
    uchar i, value = 0;
    SDA = 1;
    for (i = 0; i < 8; i++) {
        SCL = 1; zelkor_iic_wait();
        value = (value << 1) | SDA;
        SCL = 0;
    }
    SDA = ack ? 0 : 1;
    SCL = 1; zelkor_iic_wait();
    SCL = 0;
    SDA = 1;
    return value;
}

/* the device byte: small parts take the high address bits in it */
static uchar zelkor_iic_device(uchar dev, uint addr, enum eepromtype type)
{
    uchar device = dev & 0xFE;
    if (type == AT2404 || type == AT2408 || type == AT2416)
        device |= (uchar)(addr >> 7) & 0x0E;
    return device;
}

/* device byte for writing and the address bytes; 1 when the device took them all */
static bit zelkor_iic_address(uchar device, uint addr, enum eepromtype type)
{
    zelkor_iic_start();
    if (!zelkor_iic_send(device))
        return 0;
    if (type >= AT2432 && !zelkor_iic_send((uchar)(addr >> 8)))
        return 0;
    return zelkor_iic_send((uchar)addr);
}

/* the device byte for writing and the address bytes, tried again while the device does not
   answer (it does not while it writes a byte it took, up to 5 ms); 1 when it took them */
static bit zelkor_iic_open(uchar device, uint addr, enum eepromtype type)
{
    uchar tries;
    for (tries = 0; tries < 20; tries++) {
        if (zelkor_iic_address(device, addr, type))
            return 1;
        zelkor_iic_stop();
        zelkor_delay_1ms(1);
    }
    return 0;
}

/* When no device answers within 20 tries (about 20 ms), the write stops there and the read
   leaves arr as it was. */
void RW24xx(uchar *arr, uchar n, uint addr, uchar dev, enum eepromtype type)
{
    uchar k;
    if (dev & 0x01) {
        if (zelkor_iic_open(zelkor_iic_device(dev, addr, type), addr, type)) {
            zelkor_iic_start();
            zelkor_iic_send(zelkor_iic_device(dev, addr, type) | 0x01);
            for (k = 0; k < n; k++)
                arr[k] = zelkor_iic_receive(k + 1 < n);
            zelkor_iic_stop();
        }
        return;
    }
    /* one byte at a time: no page boundary to mind */
    for (k = 0; k < n; k++, addr++) {
        if (!zelkor_iic_open(zelkor_iic_device(dev, addr, type), addr, type))
            return;
        zelkor_iic_send(arr[k]);
        zelkor_iic_stop();
    }
}
#endif
