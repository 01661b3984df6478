/*
 * Holds the handler's single state, built on first use; XERRESET overwrites it with a
 * default-constructed one.
 */
#include "errors/errors.hpp"
#include "errors/handler_state.hpp"

namespace errors::detail {

HandlerState& handler_state()
{
    static HandlerState state;
    return state;
}

}  // namespace errors::detail

namespace errors {

void XERRESET()
{
    detail::handler_state() = detail::HandlerState{};
}

}  // namespace errors
