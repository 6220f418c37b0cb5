import { createIcon } from '../createIcon';
import node from 'lucide-node:download';

/** The "download" icon, in a module of its own so that only the tools that draw it load it. */
export const Download = createIcon('download', node);
