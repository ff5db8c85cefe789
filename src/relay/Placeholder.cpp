// Session relay logic arrives with the relay work; keeps the library non-empty until then.
namespace hw {
void RelayPlaceholder() {}
}  // namespace hw
