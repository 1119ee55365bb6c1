package org.velmora.bridge;

import java.lang.reflect.InvocationHandler;
import java.lang.reflect.Method;
import java.lang.reflect.Proxy;

/**
 * The Java half of a C++ proxy: every call on the interface goes to the C++
 * object behind {@code handle}, on the calling thread. The C++ side registers
 * {@link #dispatch} when it makes its first proxy.
 */
public final class NativeInvocationHandler implements InvocationHandler {
    private final long handle;
    private final String interfaceName;

    private NativeInvocationHandler(long handle, String interfaceName) {
        this.handle = handle;
        this.interfaceName = interfaceName;
    }

    public static Object create(ClassLoader loader, String interfaceName, long handle) throws ClassNotFoundException {
        Class<?> type = Class.forName(interfaceName, true, loader);
        return Proxy.newProxyInstance(loader, new Class<?>[] {type}, new NativeInvocationHandler(handle, interfaceName));
    }

    @Override
    public Object invoke(Object proxy, Method method, Object[] args) {
        if (method.getDeclaringClass() == Object.class) {
            switch (method.getName()) {
                case "hashCode":
                    return System.identityHashCode(proxy);
                case "equals":
                    return proxy == args[0];
                case "toString":
                    return interfaceName + " implemented in C++ (#" + handle + ")";
                default:
                    break;
            }
        }
        return dispatch(handle, method.getName(), args);
    }

    private static native Object dispatch(long handle, String method, Object[] args);
}
