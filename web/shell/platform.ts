import { hostPlatform } from './host';

/** The platform name from HostOsInfo; throws when the page runs without a host. Loaded on first use. */
export function platform(): string {
  return hostPlatform();
}
