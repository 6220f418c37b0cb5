// What the start scripts (shell/**/*.js) find on the page's window, for their type check alone.

interface HostBridgeCall {
  (cmd: unknown, args?: unknown, options?: { headers?: HeadersInit }): Promise<unknown>;
}

interface Window {
  // Defined by the bridge script; read by the scripts after it.
  HostBridge?: HostBridgeCall;
  // WebKit's script-message handlers: in the message channel's script world only.
  webkit?: {
    messageHandlers: Record<string, { postMessage(message: string): unknown } | undefined>;
  };
}
