// Service status and control through the service control manager.
#pragma once

#include <cstdint>
#include <string>

std::uint32_t GetServiceState(const std::string& serviceName);
bool ServiceAction(const std::string& serviceName, const std::string& action);
