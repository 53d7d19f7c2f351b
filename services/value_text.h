#pragma once
// Texts of values for log lines and host maps, shared by the services.

#include <exception>
#include <string>

#include "foundation/json_mapper/json_data.h"

// The message of a failure: what() of a standard exception, else "unknown failure".
std::string ErrorText(const std::exception_ptr& error);
// A JSON scalar as text: a string as it is, numbers in decimal, true/false; "" for null, arrays and objects.
std::string ScalarText(const JsonMapper_1_0::JsonData& value);
