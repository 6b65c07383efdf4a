#include "genres/take-request.h"

TakeRequest& currentTakeRequest()
{
    static TakeRequest request;
    return request;
}
