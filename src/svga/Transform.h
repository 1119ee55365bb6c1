/*
 * Stores the six numbers of a transform behind plain accessors; it does no matrix arithmetic and
 * checks no value, so combining or applying transforms is left to the code that reads them.
 */
#pragma once

#include "svga/MessageRuntime.h"

namespace Svga {

// A 2-D affine transform: `a`, `b`, `c`, `d` its linear part, `tx`, `ty` its
// translation.
class Transform final : public IMessageOf<Transform> {
    SVGA_MESSAGE_OPERATIONS(Transform);

public:
    static constexpr int AFieldNumber = 1;
    static constexpr int BFieldNumber = 2;
    static constexpr int CFieldNumber = 3;
    static constexpr int DFieldNumber = 4;
    static constexpr int TxFieldNumber = 5;
    static constexpr int TyFieldNumber = 6;

    float A() const { return a_; }
    void A(float value) { a_ = value; }
    float B() const { return b_; }
    void B(float value) { b_ = value; }
    float C() const { return c_; }
    void C(float value) { c_ = value; }
    float D() const { return d_; }
    void D(float value) { d_ = value; }
    float Tx() const { return tx_; }
    void Tx(float value) { tx_ = value; }
    float Ty() const { return ty_; }
    void Ty(float value) { ty_ = value; }

private:
    // The default is all zeros, not the identity: it sends every point to the origin. For a
    // transform that changes nothing, set a and d to 1.
    float a_ = 0.0f;
    float b_ = 0.0f;
    float c_ = 0.0f;
    float d_ = 0.0f;
    float tx_ = 0.0f;
    float ty_ = 0.0f;
};

}  // namespace Svga
