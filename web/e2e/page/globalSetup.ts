import { distFolder } from './serve';

// Builds the page once for all page tests unless TOLLEN_WEB_DIST names a build already.
export default function setup(): void {
  distFolder();
}
