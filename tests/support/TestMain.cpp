// Shared helpers for every test program live in this library.
namespace vl_test
{
int SupportLinked()
{
    return 1;
}
} // namespace vl_test
