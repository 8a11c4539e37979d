/*
 * Each method forwards its arguments with the stored descriptor and returns the call's result
 * unchanged, without buffering anything itself.
 */
#include "byte_stream.h"

#include "stream_calls.h"

size_t DescriptorSource::readSome(char* data, size_t size)
{
    return readDescriptor(descriptor_, data, size);
}

bool DescriptorSource::readyWithoutWaiting()
{
    return descriptorReady(descriptor_);
}

bool DescriptorSink::writeAll(std::string_view bytes)
{
    return writeDescriptor(descriptor_, bytes.data(), bytes.size());
}
