#pragma once

#include <stdexcept>
#include <string>
#include <utility>

// The one family of exceptions the whole system raises. A message that the
// behaviour fixes is exactly what() of the exception.

class CoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class InvalidOperationError : public CoreError {
public:
    using CoreError::CoreError;
};

class InvalidArgumentError : public CoreError {
public:
    InvalidArgumentError(std::string paramName, const std::string& message)
        : CoreError(message), paramName_(std::move(paramName)) {}
    const std::string& ParamName() const noexcept { return paramName_; }

private:
    std::string paramName_;
};

class NullArgumentError : public InvalidArgumentError {
public:
    explicit NullArgumentError(std::string paramName)
        : InvalidArgumentError(paramName, "Value cannot be null. (Parameter '" + paramName + "')") {}
};

// A reference that an operation needs was none: not an argument check, but
// the failure of using what is not there.
class NullReferenceError : public CoreError {
public:
    using CoreError::CoreError;
};

class OutOfRangeError : public CoreError {
public:
    using CoreError::CoreError;
};

class KeyNotFoundError : public CoreError {
public:
    using CoreError::CoreError;
};

class FileNotFoundError : public CoreError {
public:
    FileNotFoundError(const std::string& message, std::string fileName = {})
        : CoreError(message), fileName_(std::move(fileName)) {}
    const std::string& FileName() const noexcept { return fileName_; }

private:
    std::string fileName_;
};

class InvalidDataError : public CoreError {
public:
    using CoreError::CoreError;
};

// Raised by the Java bridge; what() carries the Java exception's text.
class JavaBridgeError : public CoreError {
public:
    using CoreError::CoreError;
};
