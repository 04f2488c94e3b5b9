// The sentence for any failure that reaches a place where a person reads it: a platform failure
// (platform/failure.h) is worded from its facts by the catalog of its facility; any other error
// already carries its sentence in what().
#pragma once

#include <exception>
#include <string>

std::string SayFailure(const std::exception& error);
