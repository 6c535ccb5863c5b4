#ifndef VURMAIN_H
#define VURMAIN_H

// The Modbus test bench's entry (utility "vur").
int vur_main(int argc, char **argv);

#endif
