#include "tests/services/services_fixture.h"
