/* Zaza's version, the one place it is kept: the version resource of
   Zaza.rc is built from these numbers and the About window shows them.
   Plain definitions only, so that the resource compiler can read it. */
#ifndef ZAZA_VERSION_H
#define ZAZA_VERSION_H

#define ZAZA_VERSION_MAJOR 5
#define ZAZA_VERSION_MINOR 0
#define ZAZA_VERSION_REVISION 0

#define ZAZA_VERSION_STR2(x) #x
#define ZAZA_VERSION_STR(x) ZAZA_VERSION_STR2(x)
/* "major.minor.0.revision": the revision is the version resource's last field. */
#define ZAZA_VERSION_TEXT                                                                       \
    ZAZA_VERSION_STR(ZAZA_VERSION_MAJOR)                                                        \
    "." ZAZA_VERSION_STR(ZAZA_VERSION_MINOR) ".0." ZAZA_VERSION_STR(ZAZA_VERSION_REVISION)

#endif
