#pragma once
// A rate limit: `capacity` tokens at most, refilled at `rate` per second on the clock passed in.
namespace hw {

class TokenBucket {
public:
    TokenBucket() = default;
    TokenBucket(double capacity, double rate, double now)
        : tokens_(capacity), capacity_(capacity), rate_(rate), last_(now) {}

    bool Take(double now, double cost = 1.0) {
        Refill(now);
        if (tokens_ < cost) return false;
        tokens_ -= cost;
        return true;
    }
    bool Full(double now) {
        Refill(now);
        return tokens_ >= capacity_;
    }
    double Tokens(double now) {
        Refill(now);
        return tokens_;
    }

private:
    void Refill(double now) {
        if (now > last_) {
            tokens_ = tokens_ + (now - last_) * rate_;
            if (tokens_ > capacity_) tokens_ = capacity_;
            last_ = now;
        }
    }
    double tokens_ = 0;
    double capacity_ = 0;
    double rate_ = 0;
    double last_ = 0;
};

}  // namespace hw
