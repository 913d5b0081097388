#ifndef SKINCLEAR_H
#define SKINCLEAR_H

#ifdef __cplusplus
extern "C" {
#endif

/* Removes the window skin of the calling process; without a skin it changes nothing. */
void Skinclear(void);

#ifdef __cplusplus
}
#endif

#endif
