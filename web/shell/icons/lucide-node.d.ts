/** The drawing of the Lucide icon named after the colon, served at build time (see vite.lucide-nodes.ts). */
declare module 'lucide-node:*' {
  const node: import('./createIcon').IconNode;
  export default node;
}
