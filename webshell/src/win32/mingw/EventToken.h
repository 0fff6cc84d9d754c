// The vendor header includes "EventToken.h"; mingw ships it in lower case.
#include <eventtoken.h>
